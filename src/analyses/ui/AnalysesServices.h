#pragma once

namespace tessivar {

class Preferences;
class UserInterfaceService;

// What the analysis windows need from the program: messages and panels, and the
// preferences read at the point of use (series colours, the image export's). Both must
// outlive every document; GUI thread.
struct AnalysesServices {
    UserInterfaceService *ui = nullptr;
    Preferences *preferences = nullptr;
};

} // namespace tessivar
