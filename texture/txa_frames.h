#pragma once

#include "texture/txa_tables.h"

#include <QString>
#include <functional>

// Called for each frame that the walk processes: its animation, its index in the animation's
// frame list, and where its pixels lie in the archive.
using TxaFrameVisitor =
    std::function<void(const TxaAnimation &animation, quint64 index, quint64 pixelOffset)>;

// Visits the frames of one texture in order (animations in record order, each frame list by
// index) and hands on those to process: a frame is passed over when it has no pixel data, or
// when the same pixels were met at an index at or below its own, in its animation or an
// earlier one. Extraction and insertion walk alike, so they agree on every frame file.
void walkTxaFrames(const TxaTexture &texture, const TxaFrameVisitor &visit);

// The frame file of the frame at `index` of the animation called `name`, in `folder`:
// "name.tm2" for index 0, "name (index + 1).tm2" after it. The name comes from the archive:
// each '/', '\' and control character in it becomes '_', so the file stays in the folder.
QString txaFramePath(const QString &folder, const QString &name, quint64 index);
