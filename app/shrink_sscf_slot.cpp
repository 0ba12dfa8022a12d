#include "txa_ui.h"

void txa_ui::on_shrinkSSCF_clicked()
{
}
