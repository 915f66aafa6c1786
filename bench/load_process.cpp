// Loads a user file in a process of its own, with the rows a list view is filled with: the
// worker's part of the editor's start-up.
#include "userfile/QuietOperator.h"
#include "userfile/UserFile.h"
#include "userfile/UserList.h"

#include <QFile>

namespace {

// Keeps the rows it is given, as the list view does.
class RowKeeper : public zarn::QuietOperator {
public:
    zarn::UserRows rows;
    bool fillRows(zarn::UserRows r) override {
        rows = std::move(r);
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 64;
    RowKeeper ui;
    zarn::UserFile state;
    state.ui = &ui;
    zarn::loadUserFile(state, QFile::decodeName(argv[1]));
    return state.userCount > 0 && ui.rows.size() == state.userCount ? 0 : 66;
}
