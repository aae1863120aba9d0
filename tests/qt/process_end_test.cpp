// How the program ends: exit code 0, the console flushed, and a file the
// worker is writing finished first. Each case runs in a child process, which
// the ending really ends.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "loop/run_state.h"
#include "sim/state.h"
#include "app/process_end.h"

#ifdef __unix__
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace caloria;

namespace {

#ifdef __unix__
struct ChildResult {
    int exitCode = -1;
    std::string output;
};

// Runs body in a child process with its standard output on a pipe; body is
// expected to end the process itself.
template <typename Body>
ChildResult runInChild(Body body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        // A pipe is fully buffered by default: what the ending flushes is
        // all the parent sees.
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
        body();
        _exit(99);  // the body did not end the process
    }
    close(pipeEnds[1]);
    ChildResult result;
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}
#endif

}  // namespace

class ProcessEndTest : public QObject {
    Q_OBJECT

private slots:
    void endsWithCodeZeroAndAFlushedConsole() {
#ifdef __unix__
        const ChildResult result = runInChild([] {
            static RunState state;
            std::printf("last words without a line end");
            endProcess(state, 0);
        });
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output, std::string("last words without a line end"));
#else
        QSKIP("needs fork");
#endif
    }

    void aFileBeingWrittenIsFinishedFirst() {
#ifdef __unix__
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::string file = QFile::encodeName(folder.filePath(QStringLiteral("written.txt"))).toStdString();
        constexpr int chunks = 5;
        const ChildResult result = runInChild([&file] {
            static RunState state;
            std::atomic<bool> writing{false};
            // The worker's side: the lock is held for the whole file, which
            // takes a while to write.
            std::thread writer([&] {
                std::lock_guard<std::mutex> lock(state.fileWriteLock);
                writing = true;
                std::ofstream out(file);
                for (int i = 0; i < chunks; ++i) {
                    out << "chunk " << i << '\n' << std::flush;
                    std::this_thread::sleep_for(std::chrono::milliseconds(40));
                }
                out << "end\n";
            });
            writer.detach();
            while (!writing) std::this_thread::yield();
            endProcess(state, 0);
        });
        QCOMPARE(result.exitCode, 0);
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QCOMPARE(text, std::string("chunk 0\nchunk 1\nchunk 2\nchunk 3\nchunk 4\nend\n"));
#else
        QSKIP("needs fork");
#endif
    }
};

QTEST_GUILESS_MAIN(ProcessEndTest)
#include "process_end_test.moc"
