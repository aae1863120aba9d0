// A run killed (SIGKILL, a power switch as far as the process can tell) at
// any moment of a save leaves a state file that loads, and holds either the
// state before the save or the one saved, never a mixture or a cut. Needs
// fork, so it is built where fork exists.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "loop/run_state.h"
#include "io/state_file.h"
#include "sim/state.h"
#include "tests/support/files.h"
#include "scenes/scenes.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::spreadRun;

TEST(KilledSaves, TheStateFileIsAlwaysTheOldOrTheNewState) {
    const test::ScratchFolder scratch("killed-saves");
    const fs::path dir = scratch.path();
    const std::string target = (dir / "State.dat").string();

    auto oldState = spreadRun(25000, 1);
    auto newState = spreadRun(25000, 2);
    const std::string oldText = formatState(*oldState), newText = formatState(*newState);
    ASSERT_NE(oldText, newText);

    // How long one save takes here, so the kills can be spread over a save.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(saveState(*newState, (dir / "Timing.dat").string().c_str()).ok);
    const auto saveTime = (std::chrono::steady_clock::now() - start) / 3;

    constexpr int kills = 50;
    int sawOld = 0, sawNew = 0, sawTemporary = 0;
    for (int k = 0; k < kills; ++k) {
        // Each round starts from the old state on disk.
        ASSERT_TRUE(saveState(*oldState, target.c_str()).ok);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the new state, then the old, then the new..., until killed.
            close(ready[0]);
            const char go = 1;
            if (write(ready[1], &go, 1) != 1) _exit(2);
            for (int round = 0;; ++round) saveState(round % 2 == 0 ? *newState : *oldState, target.c_str());
        }
        close(ready[1]);
        char go = 0;
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        // Spread over two and a half saves: during the first save's writes,
        // its flush, its rename, and into the second.
        std::this_thread::sleep_for(saveTime * (k + 0.5) * 2.5 / kills);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saver ended by itself";

        if (fs::exists(target + ".tmp")) ++sawTemporary;
        const std::string text = readFile(target);
        const bool isOld = text == oldText, isNew = text == newText;
        EXPECT_TRUE(isOld || isNew) << "kill " << k << ": the state file holds " << text.size() << " bytes of neither";
        sawOld += isOld;
        sawNew += isNew;
        auto loaded = std::make_unique<RunState>();
        const IoResult result = loadState(*loaded, target.c_str());
        ASSERT_TRUE(result.ok) << "kill " << k << ": " << result.message;
        EXPECT_EQ(loaded->balls.count, 25000);
    }
    std::printf("%d kills over %.1f ms saves: old state %d times, new %d times, a temporary file left %d times\n",
                kills, std::chrono::duration<double, std::milli>(saveTime).count(), sawOld, sawNew, sawTemporary);
    // Kills that all landed before or after every save would show nothing.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

}  // namespace
}  // namespace caloria
