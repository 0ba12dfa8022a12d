#include "txa_ui.h"

void txa_ui::on_sscf_insert_b_clicked()
{
}
