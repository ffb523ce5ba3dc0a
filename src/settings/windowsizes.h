#pragma once
// The sizes the user gave windows whose records have no field for them: for now the
// archive window's. They live in "Fenster.json" in the program folder, a small UTF-8
// JSON file of their own (its only reader and writer is here), in twips, so that they
// mean the same on a screen of another resolution. A damaged, foreign or hostile file is
// ignored with one line on stderr and replaced by the next write.

#include "core/fileresult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>
#include <QString>

#include <optional>

struct WindowSizes
{
    std::optional<QSize> archive; // frmBook, in twips

    bool operator==(const WindowSizes&) const = default;

    // The file's bytes: a UTF-8 JSON object.
    QByteArray toJson() const;
    // Nothing when the bytes are not this program's file: not JSON, another format or
    // version, a size that is not two whole positive numbers within reach of a screen.
    static std::optional<WindowSizes> fromJson(QByteArrayView bytes);

    static QString fileName(); // "Fenster.json"
    // What the program folder's file holds; empty sizes for a missing or unusable file,
    // the latter told on stderr.
    static WindowSizes load(const QString& appPath);
    // Replaces the file with these sizes.
    FileResult save(const QString& appPath) const;
};
