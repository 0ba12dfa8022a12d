#pragma once

#include <QDialog>

class Ui_shrink;

// Asks for a count of 16-byte blocks, then for sound files, and cuts each picked file short by
// that many blocks into "SHRINKED" in the working directory. Reports nothing.
class shrink : public QDialog
{
    Q_OBJECT

public:
    explicit shrink(QWidget *parent = nullptr);
    ~shrink() override;

private slots:
    void on_shrink__clicked();

private:
    Ui_shrink *ui;
};
