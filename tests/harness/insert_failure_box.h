#pragma once

#include <QString>

// The text of the SSCF Inserter's "Failure" box: the message as rich text, after an empty
// 8-point paragraph, in a 9-point span.
inline QString insertFailureText(const QString &message)
{
    static const QString head = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.0//EN' "
        "'http://www.w3.org/TR/REC-html40/strict.dtd'>"
        "<html><head><meta name='qrichtext' content='1' /><style type='text/css'>"
        "p, li { white-space: pre-wrap; }</style></head>"
        "<body style=' font-family:'Segoe UI'; font-size:8.25pt; font-weight:400; "
        "font-style:normal;'>"
        "<p style='-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; "
        "margin-right:0px; -qt-block-indent:0; text-indent:0px; font-size:8pt;'></p>"
        "<p style=' margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
        "-qt-block-indent:0; text-indent:0px;'><span style=' font-size:9pt;'>");
    return head + message + QStringLiteral("</span></p></body></html>");
}
