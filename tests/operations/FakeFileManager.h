#pragma once

#include "platform/FileManager.h"

namespace tessivar::test {

// Records what the file manager was asked to show.
class FakeFileManager : public FileManager {
public:
    bool showFolders(const QStringList &folders) override
    {
        shownFolders << folders;
        return true;
    }
    bool showItems(const QStringList &paths) override
    {
        shownItems << paths;
        return true;
    }
    QStringList shownFolders;
    QStringList shownItems;
};

} // namespace tessivar::test
