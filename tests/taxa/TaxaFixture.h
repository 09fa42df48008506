#pragma once

#include "mainwindow/document/InitialTaxa.h"
#include "model/InitialSpeciesList.h"
#include "model/Taxon.h"

#include "model/RecordFixture.h"

#include <QUndoStack>

namespace tessivar::test {

// The small taxon tree of tests/fixtures/taxa/SmallTree.plist, seeded into a fresh document
// store as a new database is (canDelete off, parents by the bulk rule), with an undo stack.
//   Myotis > Mdau;  Nyctaloid > Nyctalus > Nnoc, Nlei;  Nyctaloid > Eser;
//   Pipistrellus (no genus or group colour) > Ppip
class TaxaFixture : public RecordFixture {
protected:
    void SetUp() override
    {
        RecordFixture::SetUp();
        m_context->setUndoStack(&m_undo);
        seed(fixturePath(QStringLiteral("SmallTree.plist")));
    }

    static QString fixturePath(const QString &name)
    {
        return QStringLiteral(TESSIVAR_SOURCE_DIR "/tests/fixtures/taxa/") + name;
    }

    void seed(const QString &listPath)
    {
        auto list = InitialSpeciesList::readFile(listPath);
        ASSERT_TRUE(list.ok()) << list.errorMessage().toStdString();
        m_context->setUndoRegistrationEnabled(false);
        auto made = InitialTaxa::insertTaxa(*m_context, *list);
        m_context->setUndoRegistrationEnabled(true);
        ASSERT_TRUE(made.ok()) << made.errorMessage().toStdString();
        save();
    }

    Taxon *taxon(const QString &abbrev)
    {
        for (Taxon *t : all<Taxon>())
            if (t->abbrev() == abbrev && !t->isDeleted())
                return t;
        return nullptr;
    }

    QUndoStack m_undo;
};

} // namespace tessivar::test
