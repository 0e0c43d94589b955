/* Harbour: a calm blue-grey skin for Deckwright.
   A skin is a Qt style sheet. To wear this one, copy it beside the program as x/o.cjs
   (for an installed Deckwright: <prefix>/lib/deckwright/x/o.cjs) and start Deckwright.
   Edits to the file show at once while the program runs. */

QWidget#Form1 {
    background-color: #e4ebf2;
}

QGroupBox {
    background-color: #edf2f7;
    border: 1px solid #a9bccf;
    border-radius: 6px;
    color: #21405e;
}

/* The panels that hold the statement boxes, and the tab strips around them. */
deckwright--PictureBox, deckwright--TabStrip {
    background-color: #edf2f7;
}

QLineEdit, QPlainTextEdit, QTextEdit {
    background-color: #ffffff;
    color: #1d2b38;
    border: 1px solid #a9bccf;
    border-radius: 4px;
    selection-background-color: #3b6f9f;
    selection-color: #ffffff;
}

QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus {
    border: 1px solid #3b6f9f;
}

QPushButton {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #4f84b8, stop: 1 #2f5e8c);
    color: #ffffff;
    border: 1px solid #21405e;
    border-radius: 6px;
}

QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #5d93c8, stop: 1 #386a9b);
}

QPushButton:pressed {
    background-color: #2a5580;
}

QScrollBar:vertical {
    background: #edf2f7;
    width: 14px;
    margin: 0;
}

QScrollBar::handle:vertical {
    background: #a9bccf;
    border-radius: 5px;
    min-height: 24px;
    margin: 2px;
}

QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0;
}

QMessageBox {
    background-color: #e4ebf2;
}
