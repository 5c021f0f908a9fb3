#include "fib/StatementCells.h"

#include <deque>
#include <mutex>
#include <vector>

namespace {

// A deque never moves what it holds; the cells live as long as the program,
// since a cell whose statement the library still knows may be written to at
// any detach.
struct TCells {
    std::mutex lock;
    std::deque<isc_stmt_handle> cells;
    std::vector<isc_stmt_handle*> free;
};

TCells& Cells() {
    static TCells* cells = new TCells; // never destroyed: a detach at exit may still write
    return *cells;
}

} // namespace

isc_stmt_handle* TakeStatementCell() {
    TCells& c = Cells();
    const std::lock_guard<std::mutex> hold(c.lock);
    isc_stmt_handle* cell = nullptr;
    if (c.free.empty()) {
        cell = &c.cells.emplace_back();
    } else {
        cell = c.free.back();
        c.free.pop_back();
    }
    *cell = 0;
    return cell;
}

void ReturnStatementCell(isc_stmt_handle* cell) noexcept {
    if (!cell)
        return;
    TCells& c = Cells();
    const std::lock_guard<std::mutex> hold(c.lock);
    try {
        c.free.push_back(cell);
    } catch (...) {
        // Without room to remember it, the cell is simply not reused.
    }
}
