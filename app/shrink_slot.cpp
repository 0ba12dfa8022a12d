#include "txa_ui.h"

#include "sound/shrink.h"

// Opens the sound shrinker as a tool window of the main window; a fresh dialog each time, so the
// count starts at 0.
void txa_ui::on_shrink_clicked()
{
    ::shrink dialog;
    dialog.setParent(this, Qt::Tool);
    dialog.exec();
}
