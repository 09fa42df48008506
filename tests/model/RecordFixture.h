#pragma once

#include "model/ModelEnvironment.h"
#include "model/ModelSchema.h"
#include "store/ObjectContext.h"
#include "store/Store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test {

// A document store in a temporary folder with a fixed clock, zone and locale, and one
// context over it; reopen() closes everything and opens the file again.
class RecordFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_env = std::make_shared<ModelEnvironment>();
        m_env->now = [this] { return m_now; };
        m_env->timeZone = QTimeZone(3600);
        m_env->locale = QLocale(QLocale::German, QLocale::Germany);
        open();
    }
    void TearDown() override { close(); }

    void open()
    {
        auto store = ModelSchema::openStore(path(), Store::OpenMode::CreateOrOpen, m_env);
        ASSERT_TRUE(store.ok()) << store.errorMessage().toStdString();
        m_store = store.value();
        m_context = std::make_unique<ObjectContext>(m_store);
    }
    void close()
    {
        m_context.reset();
        m_store.reset();
    }
    void reopen()
    {
        close();
        open();
    }
    void save()
    {
        Status s = m_context->save();
        ASSERT_TRUE(s.ok()) << s.errorMessage().toStdString();
    }
    qint64 count(const QString &entity)
    {
        auto n = m_context->count(FetchRequest(entity));
        EXPECT_TRUE(n.ok()) << n.errorMessage().toStdString();
        return n.ok() ? n.value() : -1;
    }
    template <typename T>
    QList<T *> all()
    {
        QList<T *> records;
        auto objects = m_context->fetch(FetchRequest(T::EntityName));
        EXPECT_TRUE(objects.ok()) << objects.errorMessage().toStdString();
        if (objects.ok())
            for (ManagedObject *o : objects.value())
                if (auto *r = dynamic_cast<T *>(o))
                    records.append(r);
        return records;
    }
    QString path() const { return m_dir.filePath(QStringLiteral("doc.tvr3sql")); }

    QTemporaryDir m_dir;
    QDateTime m_now = QDateTime(QDate(2023, 6, 15), QTime(10, 0), QTimeZone::utc());
    std::shared_ptr<ModelEnvironment> m_env;
    std::shared_ptr<Store> m_store;
    std::unique_ptr<ObjectContext> m_context;
};

} // namespace tessivar::test
