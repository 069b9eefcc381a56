// pathmere-host: the browser's side of the module on Linux. The browser
// starts it for Pathmere's extension (native messaging) and talks to it on
// standard input and output in length-prefixed JSON frames. It loads
// libpathmere.so from its own folder and plays the browser for it (see
// browser_host.h); it ends when the browser closes its input, or on SIGTERM
// or SIGINT: then it reads no further frame, finishes every page it has read
// (they are written to the store) and ends.
//
// Every frame is checked before anything is done with it; a bad one is
// answered with an error message and dropped, and the host goes on.
// Standard error carries a line for failures the extension cannot be told
// of; the browser keeps it in its own log.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "apps/common/module.h"
#include "apps/pathmere-host/browser_host.h"
#include "apps/pathmere-host/host_output.h"
#include "apps/pathmere-host/host_request.h"
#include "apps/pathmere-host/native_frames.h"
#include "platform/malloc_arenas.h"
#include "platform/stop_signals.h"

namespace {

void Serve(CModule& module, CHostOutput& output) {
    CBrowserHost host(module, output);
    CFrameReader reader(stdin, platform::WaitForInputOrStop);
    std::string frame;
    for (;;) {
        size_t announced = 0;
        CFrameReader::Result read = reader.Read(&frame, &announced);
        if (read == CFrameReader::Result::kEnd) break;
        if (read == CFrameReader::Result::kTooLarge) {
            output.Error(std::nullopt, "a message of " + std::to_string(announced) +
                                           " bytes is over the limit of " +
                                           std::to_string(kMaxIncomingBytes) + " bytes");
            continue;
        }
        try {
            DecodedRequest decoded = DecodeRequest(frame);
            // A page's frame is as large as its body; its memory goes before
            // the body is converted, not when the next frame comes.
            std::string().swap(frame);
            if (!decoded.request) {
                output.Error(decoded.id, decoded.error);
                continue;
            }
            host.Handle(std::move(*decoded.request));
        } catch (const std::exception& failure) {
            output.Error(std::nullopt,
                         std::string("the message could not be handled: ") + failure.what());
        }
    }
}

}  // namespace

int main() {
    platform::UseMallocArenas(2);
    // Large records and page texts are not kept in the arenas once freed:
    // the host lives as long as the browser.
    platform::GiveBackLargeBlocks(size_t{1} << 20);
    // A browser that has gone away must not end the host in the middle of
    // a write; the write fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    // Unbuffered, so that waiting for the next frame sees every byte sent.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    if (!platform::CatchStopSignals())
        std::fprintf(stderr, "pathmere-host: SIGTERM and SIGINT could not be caught\n");
    CFrameWriter writer(stdout);
    CHostOutput output(writer);
    CModule module;
    std::string error;
    if (!module.Load(ModuleBesideProgram(), &error)) {
        output.Error(std::nullopt, error);
        std::fprintf(stderr, "pathmere-host: %s\n", error.c_str());
        return 1;
    }
    Serve(module, output);
    module.WaitForIndexing();
    return 0;
}
