#pragma once

#include <QObject>

#include <functional>

namespace tessivar {

// The object the map page reaches as "MapDisplay" through the web channel. Its only call
// hands on a picked point, "lon;lat". GUI thread.
class MapBridge : public QObject {
    Q_OBJECT
public:
    explicit MapBridge(QObject *parent = nullptr) : QObject(parent) {}
    std::function<void(const QString &)> picked;

    Q_INVOKABLE void setLonLat(const QString &lonLat)
    {
        if (picked)
            picked(lonLat);
    }
};

} // namespace tessivar
