/*
 * Runs Console against string streams in place of a real screen and compares the bytes it writes.
 * The constructor's third argument stands for "the error stream is a terminal", so the tests can
 * switch the bar on without one. Progress goes startProgress, addProgress, finishProgress, with
 * messages allowed in between, and bar and messages both land in the second stream while the first
 * stays empty.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/Console.h"

namespace {

using qnworld::app::Console;

TEST(ConsoleProgress, DrawnOnlyOnATerminalAndClearedAroundMessages) {
    std::ostringstream out, err;
    Console terminal(out, err, true);
    terminal.startProgress(200, true);
    // 100 of 200 draws 50%. The second step of 100 has to reach 100%, so a message in between must
    // not reset the count.
    terminal.addProgress(100);
    terminal.message("a message");
    terminal.addProgress(100);
    terminal.finishProgress();
    const std::string text = err.str();
    EXPECT_NE(text.find("] 50%"), std::string::npos) << text;
    EXPECT_NE(text.find("] 100%"), std::string::npos) << text;
    // The bar is wiped before the message, so the message starts its line.
    EXPECT_NE(text.find("\r\033[Ka message\n"), std::string::npos) << text;
    // The wipe is four bytes: carriage return, escape, '[' and 'K'.
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K") << "bar left on screen";
    EXPECT_TRUE(out.str().empty());

    const struct {
        bool terminal;
        bool enabled;
    } silent[] = {{false, true}, {true, false}};
    for (const auto& c : silent) {
        std::ostringstream o, e;
        Console console(o, e, c.terminal);
        console.startProgress(10, c.enabled);
        console.addProgress(5);
        console.message("only this");
        console.addProgress(5);
        console.finishProgress();
        EXPECT_EQ(e.str(), "only this\n") << c.terminal << c.enabled;
    }
}

// Names read from a damaged file may hold line breaks or terminal escapes:
// a message stays one line and passes no control character through.
TEST(ConsoleMessage, ControlCharactersAreShownNotSent) {
    std::ostringstream out, err;
    Console console(out, err, false);
    // The last two bytes are one UTF-8 letter. They must pass through unchanged, as escaping every
    // byte above 0x7F would break names that are not ASCII.
    console.message(std::string("model \"Pro\nfiler\x1b[2J\r\t\x7f\" caf\xc3\xa9"));
    EXPECT_EQ(err.str(), "model \"Pro\\x0Afiler\\x1B[2J\\x0D\\x09\\x7F\" caf\xc3\xa9\n");

    std::ostringstream e2;
    Console block(out, e2, false);
    block.messages({"first", "  second"});
    EXPECT_EQ(e2.str(), "first\n  second\n");
}

TEST(ConsoleProgress, OvershootIsClampedAndAnEmptyTotalDrawsNothing) {
    std::ostringstream out, err;
    Console console(out, err, true);
    console.startProgress(10, true);
    console.addProgress(25);
    // Unclamped, 25 of 10 would read 250%.
    EXPECT_EQ(err.str().find("250%"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("] 100%"), std::string::npos) << err.str();
    console.finishProgress();

    std::ostringstream e2;
    Console empty(out, e2, true);
    empty.startProgress(0, true);
    empty.addProgress(3);
    empty.finishProgress();
    EXPECT_EQ(e2.str(), "");
}

}  // namespace
