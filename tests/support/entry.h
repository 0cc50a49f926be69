#pragma once
// An entry of a list that a test read back (rows of a table, lines of a grid, boxes shown, pages
// printed). When the code under test gave back fewer entries than the test looks at, reading
// past the end would end the whole test program and every result after it; here the running
// test fails at the line that reads, gets an empty entry, and the program goes on.

#include <gtest/gtest.h>

#include <iterator>
#include <type_traits>

namespace dulo::testing {

// The entry at `index`, counted from 0; a negative index counts from the end (-1 the last).
// The caller's file and line come from the compilers' builtins: the sanitizer build's compiler
// has no std::source_location with this standard library.
template <class List>
auto entryAt(const List& list, long long index, const char* file = __builtin_FILE(),
             int line = __builtin_LINE()) {
    using Entry = std::remove_cvref_t<decltype(*std::begin(list))>;
    const auto size = static_cast<long long>(std::size(list));
    const long long at = index < 0 ? size + index : index;
    if (at < 0 || at >= size) {
        ADD_FAILURE_AT(file, line) << "entry " << index << " read from a list of " << size;
        return Entry{};
    }
    return Entry(*std::next(std::begin(list), at));
}

}  // namespace dulo::testing
