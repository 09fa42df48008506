#pragma once

#include "store/ManagedObject.h"
#include "store/ObjectContext.h"
#include "store/Schema.h"
#include "store/Store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessivar::test {

// A small schema with every attribute type and each kind of relationship and delete rule:
// Parent has Children (cascade), Tags (nullify), Guards (deny) and one Badge (one-to-one).
inline Schema storeTestSchema(int version = 1)
{
    using T = AttributeType;
    Schema s;
    s.version = version;
    EntityDescription parent{QStringLiteral("Parent"),
                             {{QStringLiteral("name"), T::String, true},
                              {QStringLiteral("born"), T::Date, false},
                              {QStringLiteral("price"), T::Decimal, false},
                              {QStringLiteral("count"), T::Integer, true},
                              {QStringLiteral("ratio"), T::Float, false},
                              {QStringLiteral("weight"), T::Double, false},
                              {QStringLiteral("active"), T::Boolean, false},
                              {QStringLiteral("blob"), T::Binary, false}},
                             {{QStringLiteral("children"), QStringLiteral("Child"),
                               QStringLiteral("parent"), true, DeleteRule::Cascade},
                              {QStringLiteral("tags"), QStringLiteral("Tag"),
                               QStringLiteral("owner"), true, DeleteRule::Nullify},
                              {QStringLiteral("guards"), QStringLiteral("Guard"),
                               QStringLiteral("ward"), true, DeleteRule::Deny},
                              {QStringLiteral("badge"), QStringLiteral("Badge"),
                               QStringLiteral("holder"), false, DeleteRule::Nullify}}};
    auto child = [](const QString &name, const QString &key, const QString &inverse) {
        return EntityDescription{name,
                                 {{QStringLiteral("label"), T::String, false},
                                  {QStringLiteral("when"), T::Date, false}},
                                 {{key, QStringLiteral("Parent"), inverse, false,
                                   DeleteRule::Nullify}}};
    };
    s.entities = {parent, child(QStringLiteral("Child"), QStringLiteral("parent"),
                                QStringLiteral("children")),
                  child(QStringLiteral("Tag"), QStringLiteral("owner"), QStringLiteral("tags")),
                  child(QStringLiteral("Guard"), QStringLiteral("ward"),
                        QStringLiteral("guards")),
                  child(QStringLiteral("Badge"), QStringLiteral("holder"),
                        QStringLiteral("badge"))};
    return s;
}

// Rows the second-process writer (store_test_writer) saves per batch, all with the batch
// number as "count".
inline constexpr int WriterRowsPerBatch = 4;

// A fresh store file in a temporary folder, reopened on demand.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        path = m_dir.filePath(QStringLiteral("doc.tvr3sql"));
        reopen();
    }
    void reopen(const Schema &schema = storeTestSchema())
    {
        context.reset();
        store.reset();
        auto opened = Store::open(path, schema);
        ASSERT_TRUE(opened.ok()) << opened.errorMessage().toStdString();
        store = *opened;
        context = std::make_unique<ObjectContext>(store);
    }
    ManagedObject *insertParent(const QString &name, qint64 count = 0)
    {
        ManagedObject *p = context->insertObject(QStringLiteral("Parent"));
        p->setValue(QStringLiteral("name"), name);
        p->setValue(QStringLiteral("count"), count);
        return p;
    }
    ManagedObject *insertChild(const QString &entity, ManagedObject *parent,
                               const QString &label = {})
    {
        ManagedObject *c = context->insertObject(entity);
        c->setValue(QStringLiteral("label"), label);
        const auto *rel = c->entity().relationships.constData();
        c->setToOne(rel->name, parent);
        return c;
    }
    qint64 countOf(const QString &entity)
    {
        auto n = context->count(FetchRequest(entity));
        EXPECT_TRUE(n.ok()) << n.errorMessage().toStdString();
        return n.ok() ? *n : -1;
    }

    QTemporaryDir m_dir;
    QString path;
    std::shared_ptr<Store> store;
    std::unique_ptr<ObjectContext> context;
};

} // namespace tessivar::test
