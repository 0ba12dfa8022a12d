#pragma once

// Checks that the sound tools' two dialogs share: their fixed size, the row that ends their form,
// the members of their generated form class, and their meta-object. A failed check fails the
// test that called it.

#include <QBoxLayout>
#include <QByteArrayList>
#include <QDialog>
#include <QMetaMethod>
#include <QSpacerItem>
#include <QtTest>
#include <cstddef>

// The dialog has one size and cannot be resized.
inline void verifyFixedSize(const QWidget &dialog, QSize size)
{
    QCOMPARE(dialog.size(), size);
    QCOMPARE(dialog.minimumSize(), size);
    QCOMPARE(dialog.maximumSize(), size);
}

// The form's last row, `name`: a 40 x 20 spacer that takes the free width, then the push button
// `button`, a child of the dialog.
inline void verifyButtonRow(QLayoutItem *item, const QString &name, const QWidget &dialog,
                            const QString &button)
{
    auto *row = qobject_cast<QHBoxLayout *>(item->layout());
    QVERIFY(row);
    QCOMPARE(row->objectName(), name);
    QCOMPARE(row->count(), 2);
    QSpacerItem *spacer = row->itemAt(0)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), QSize(40, 20));
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    QWidget *widget = row->itemAt(1)->widget();
    QVERIFY(widget);
    QCOMPARE(widget->objectName(), button);
    QCOMPARE(widget->parentWidget(), &dialog);
}

// The generated form class holds exactly these members (their offsetof, in creation order), each
// a pointer, back to back.
template <size_t N> void verifyFormMembers(const size_t (&offsets)[N], size_t formSize)
{
    QCOMPARE(formSize, N * sizeof(void *));
    for (size_t i = 0; i < N; ++i)
        QCOMPARE(offsets[i], i * sizeof(void *));
}

// A QDialog subclass named `className` whose only own methods are these private slots, in this
// order, each returning nothing and taking nothing; no properties, enumerators, class infos or
// constructors of its own.
inline void verifyDialogMetaObject(const QMetaObject &mo, const char *className,
                                   const QByteArrayList &slotSignatures)
{
    QCOMPARE(mo.className(), className);
    QCOMPARE(mo.superClass(), &QDialog::staticMetaObject);
    QCOMPARE(mo.methodCount() - mo.methodOffset(), slotSignatures.size());
    for (int i = 0; i < slotSignatures.size(); ++i) {
        const QMetaMethod m = mo.method(mo.methodOffset() + i);
        QCOMPARE(m.methodSignature(), slotSignatures[i]);
        QCOMPARE(m.access(), QMetaMethod::Private);
        QCOMPARE(m.methodType(), QMetaMethod::Slot);
        QCOMPARE(m.returnType(), int(QMetaType::Void));
        QCOMPARE(m.parameterCount(), 0);
    }
    QCOMPARE(mo.propertyCount(), mo.propertyOffset());
    QCOMPARE(mo.enumeratorCount(), mo.enumeratorOffset());
    QCOMPARE(mo.classInfoCount(), mo.classInfoOffset());
    QCOMPARE(mo.constructorCount(), 0);
}

// qt_metacast gives the dialog itself for its own class name, its QDialog part for "QDialog",
// and nothing for a null name or the name of another class.
template <class Dialog>
void verifyMetacast(Dialog &dialog, const char *ownName, const char *otherName)
{
    QCOMPARE(dialog.qt_metacast(ownName), static_cast<void *>(&dialog));
    QCOMPARE(dialog.qt_metacast("QDialog"), static_cast<void *>(static_cast<QDialog *>(&dialog)));
    QCOMPARE(dialog.qt_metacast(nullptr), nullptr);
    QCOMPARE(dialog.qt_metacast(otherName), nullptr);
}
