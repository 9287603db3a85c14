// The program colours no syntax, so the edit control is built without lexers and its
// lexer catalogue is empty: a document keeps the plain style it is given.
#include <vector>

#include "ILexer.h"
#include "Scintilla.h"
#include "SciLexer.h"
#include "LexerModule.h"
#include "Catalogue.h"

namespace Scintilla {

const LexerModule *Catalogue::Find(int) { return nullptr; }

const LexerModule *Catalogue::Find(const char *) { return nullptr; }

void Catalogue::AddLexerModule(LexerModule *) {}

}

int Scintilla_LinkLexers() { return 1; }
