#pragma once
// A modal question whose buttons say what they do.
#include <string>

class TForm;

enum class TSaveAnswer { Save, Discard, Cancel };

// Asks `Question` with the buttons Save, Discard and Cancel, captioned as
// `Form`'s window and shown over it. Escape, and closing the box, answer
// Cancel.
TSaveAnswer AskSaveDiscardCancel(TForm* Form, const std::string& Question);
