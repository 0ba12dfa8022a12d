#pragma once

#include "texture/txa_tables.h"

#include <QString>
#include <cstdio>
#include <functional>

// Asked once per texture, with the caption to show: the path of the TIM2 file to use as that
// texture's template, or an empty text to skip the texture.
using TxaTemplateChooser = std::function<QString(const QString &caption)>;

// Writes every frame that the frame walk processes as a TIM2 file in "./TXA - " + the
// archive's file name: the template's 64-byte header, the frame's pixels from the archive (in
// whole 16-byte blocks), then the template's bytes behind its own pixels. The archive, open in
// `archive`, is only read. A texture whose template is not given, cannot be opened or read, or
// whose output folder is no folder of the tool's own (a link there that cannot be replaced) is
// skipped, and so is a frame file that cannot be created. A template that is itself one of the
// texture's frame files is read from a copy of it, made in the output folder and removed after
// the texture; when that copy cannot be made, the texture is skipped.
void extractTxaFrames(std::FILE *archive, const QString &archivePath, const TxaTables &tables,
                      const TxaTemplateChooser &templateFor);
