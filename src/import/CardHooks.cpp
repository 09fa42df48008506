/*
 * Fills the services' card callbacks with closures over a guarded pointer to the watcher. Once the
 * watcher is destroyed, they give no card, an empty size text, do nothing, or return an invalid
 * connection.
 */
#include "import/CardHooks.h"

#include "import/EVSDCardHelper.h"
#include "mainwindow/document/NeighbourServices.h"

#include <QPointer>

namespace tessivar {

void installCardHooks(NeighbourServices &services, EVSDCardHelper &watcher)
{
    QPointer<EVSDCardHelper> card(&watcher);
    services.hasSDCard = [card] { return card && card->hasSDCard(); };
    services.sdCardSizeText = [card] { return card ? card->sizeOfCard() : QString(); };
    services.startCardWatcher = [card] {
        if (card)
            card->start();
    };
    services.observeCards = [card](QObject *context, std::function<void()> changed) {
        if (!card)
            return QMetaObject::Connection();
        return QObject::connect(card, &EVSDCardHelper::cardChanged, context, changed);
    };
}

} // namespace tessivar
