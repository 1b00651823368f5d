// Stands in for llama-mtmd-cli in the tests: speaks its command line and answer, and misbehaves on
// request. Its environment is replaced by the runner, so it reads what to do from a file beside its own
// copy ("<program>.mode", lines "key=value"):
//   mode    answer | bytes | nothing | invalid-utf8 | exit | crash | sleep | ignore-term | grandchild
//   value   the answer text (answer, grandchild), a byte count (bytes) or an exit status (exit)
//   slow    answers `value` after `delay` milliseconds, logging its start and end to record/runs
//   record  a folder to write what it was given: argv, environ (NUL-separated), cwd, stdin, pid,
//           pgid, and a copy of the --image file as capture.png
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::map<std::string, std::string> readSidecar(const std::string &path)
{
    std::map<std::string, std::string> settings;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            settings[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return settings;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readAll(std::istream &in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeOut(const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}

void record(const std::string &folder, int argc, char **argv)
{
    std::string arguments;
    std::string image;
    for (int i = 0; i < argc; ++i) {
        arguments += argv[i];
        arguments.push_back('\0');
        if (std::strcmp(argv[i], "--image") == 0 && i + 1 < argc)
            image = argv[i + 1];
    }
    writeFile(folder + "/argv", arguments);
    std::string environment;
    for (char **e = environ; *e; ++e) {
        environment += *e;
        environment.push_back('\0');
    }
    writeFile(folder + "/environ", environment);
    char cwd[4096] = {};
    if (::getcwd(cwd, sizeof cwd))
        writeFile(folder + "/cwd", cwd);
    writeFile(folder + "/stdin", readAll(std::cin));
    writeFile(folder + "/pid", std::to_string(::getpid()));
    writeFile(folder + "/pgid", std::to_string(::getpgrp()));
    if (!image.empty()) {
        std::ifstream in(image, std::ios::binary);
        if (in)
            writeFile(folder + "/capture.png", readAll(in));
    }
}

// The width in a PNG's header, which tells the tests' pictures apart.
std::string pictureWidth(const std::string &image)
{
    std::ifstream in(image, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char *>(header), sizeof header))
        return "?";
    return std::to_string((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]);
}

void logRun(const std::string &folder, const std::string &event, const std::string &tag)
{
    const std::string line = event + " " + tag + "\n";
    const int fd = ::open((folder + "/runs").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
        ::close(fd);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const auto settings = readSidecar(std::string(argv[0]) + ".mode");
    auto setting = [&](const char *key) {
        const auto it = settings.find(key);
        return it == settings.end() ? std::string() : it->second;
    };
    if (!setting("record").empty())
        record(setting("record"), argc, argv);

    const std::string mode = setting("mode");
    const std::string value = setting("value");
    if (mode == "answer") {
        writeOut(value);
        return 0;
    }
    if (mode == "bytes") {
        writeOut(std::string(std::stoul(value), 'x'));
        return 0;
    }
    if (mode == "slow") {
        std::string image;
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--image") == 0)
                image = argv[i + 1];
        const std::string tag = pictureWidth(image);
        logRun(setting("record"), "start", tag);
        ::usleep(useconds_t(std::atoi(setting("delay").c_str())) * 1000);
        logRun(setting("record"), "end", tag);
        writeOut(value);
        return 0;
    }
    if (mode == "nothing")
        return 0;
    if (mode == "invalid-utf8") {
        writeOut("{\"query\":\"caf\xC3\"}");
        return 0;
    }
    if (mode == "exit")
        return std::atoi(value.c_str());
    if (mode == "crash") {
        std::signal(SIGSEGV, SIG_DFL);
        ::raise(SIGSEGV);
        return 0;
    }
    if (mode == "sleep" || mode == "ignore-term") {
        if (mode == "ignore-term")
            std::signal(SIGTERM, SIG_IGN);
        for (;;)
            ::pause();
    }
    if (mode == "grandchild") {
        // A helper that keeps standard output open long after we have answered and gone.
        if (::fork() == 0) {
            for (;;)
                ::pause();
        }
        writeOut(value);
        return 0;
    }
    return 2;
}
