#pragma once

#include "base/Result.h"
#include "base/TextCodec.h"

#include <QList>
#include <QPair>
#include <QString>

namespace tessivar {

// Reading an environment table's file as text: with the detected encoding (Mac OS Roman
// when detection gives no text) or with one the user chose, and the encodings offered.
// Stateless; any thread.
namespace EnvironmentFile {

struct Text {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// The whole file with the detected encoding; Mac OS Roman when that gives no text. An
// unreadable file or one that gives no text either way fails, naming the file.
Result<Text> read(const QString &path);
// The whole file in `encoding`; fails naming the file and the encoding.
Result<QString> read(const QString &path, TextEncoding encoding);

// The encodings the window offers as (name, number) pairs, in number order.
QList<QPair<QString, int>> availableEncodings();
// The number of the last pair named `name`; 0 when none is.
int numberFromEncodingName(const QString &name);

// Only tables named "*.csv" (any case) can be picked; folders can be entered.
bool canPick(const QString &path, bool isFolder);

// The first 1024 characters shown above the table.
QString previewText(const QString &text);

} // namespace EnvironmentFile
} // namespace tessivar
