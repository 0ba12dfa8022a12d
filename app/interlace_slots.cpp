#include "txa_ui.h"

void txa_ui::on_desinterlace_clicked()
{
}

void txa_ui::on_interlace_clicked()
{
}
