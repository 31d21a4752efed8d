// quillet-kb: imports, exports, searches and counts the knowledge base of a quillet.db.
#include "kb_tool/console.h"
#include "kb_tool/kb_commands.h"

int main(int argc, char** argv) {
    quillet::kb::SystemConsole console;
    return quillet::kb::run(quillet::kb::SystemConsole::arguments(argc, argv),
                            quillet::kb::SystemConsole::programDirectory(), console);
}
