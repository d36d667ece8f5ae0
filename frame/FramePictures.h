#pragma once
// The frame's pictures (shortcuts, tool buttons, dialogs), drawn at run time so that the
// program needs no picture files.

#include <QPixmap>
#include <QString>

// A square picture of the given kind: "archive", "type", "detail", "files", "detailfiles",
// "lend", "excel", "backup", "exit", "arrow", "user", "key".
QPixmap FramePicture(const QString &kind, int size);
