#include "txa_ui.h"

void txa_ui::on_shrink_clicked()
{
}
