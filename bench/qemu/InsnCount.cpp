// SPDX-FileCopyrightText: 2026 Oren Valdis
// SPDX-License-Identifier: ISC

// A qemu-user TCG plugin that counts every guest instruction executed: each
// translation block adds its length to one counter whenever it runs, inline,
// without a callback. The guest marks a window with a system call that does not
// exist (number `markSyscall`, first argument 0 to open it, 1 to close it); at
// the close the plugin writes the instructions executed since the open to the
// file named by its `out` argument, where the guest reads it. Built for the
// machine that runs qemu, not for the guest:
//   qemu-aarch64 -plugin ./libvorna-qemu-count.so,out=/path/count program ...
// Debian's qemu has plugin support but ships no qemu-plugin.h; the few
// declarations of plugin API version 1 used here are written out below.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/qemu/Mark.hpp"

extern "C" {

typedef uint64_t qemu_plugin_id_t;
struct qemu_info_t;
struct qemu_plugin_tb;
enum qemu_plugin_op
{
    QEMU_PLUGIN_INLINE_ADD_U64,
};

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id,
                                           void (*cb)(qemu_plugin_id_t, struct qemu_plugin_tb*));
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb* tb, enum qemu_plugin_op op,
                                              void* ptr, uint64_t imm);
void qemu_plugin_register_vcpu_syscall_cb(qemu_plugin_id_t id,
                                          void (*cb)(qemu_plugin_id_t, unsigned int, int64_t,
                                                     uint64_t, uint64_t, uint64_t, uint64_t,
                                                     uint64_t, uint64_t, uint64_t, uint64_t));
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, void (*cb)(qemu_plugin_id_t, void*),
                                    void* userdata);

__attribute__((visibility("default"))) extern const int qemu_plugin_version;
__attribute__((visibility("default"))) int
qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv);
}

namespace {

// One counter for the whole process: the benchmark runs on one thread, and an
// inline add from several threads would race.
uint64_t executed = 0;
uint64_t windowStart = 0;
std::string outPath;

void onTranslate(qemu_plugin_id_t, struct qemu_plugin_tb* tb)
{
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed,
                                             qemu_plugin_tb_n_insns(tb));
}

void onSyscall(qemu_plugin_id_t, unsigned int, int64_t number, uint64_t what, uint64_t, uint64_t,
               uint64_t, uint64_t, uint64_t, uint64_t, uint64_t)
{
    if (number != VornaQemuCount::markSyscall)
        return;
    if (what == VornaQemuCount::markOpen) {
        windowStart = executed;
        return;
    }
    if (what != VornaQemuCount::markClose || outPath.empty())
        return;
    if (FILE* f = std::fopen(outPath.c_str(), "w")) {
        std::fprintf(f, "%" PRIu64 "\n", executed - windowStart);
        std::fclose(f);
    }
}

// Without an `out` file, the whole run's count.
void onExit(qemu_plugin_id_t, void*)
{
    if (outPath.empty())
        std::fprintf(stderr, "vorna-qemu-count: %" PRIu64 " guest instructions\n", executed);
}

} // namespace

extern "C" {

const int qemu_plugin_version = 1;

int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t*, int argc, char** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "out=", 4) == 0) {
            outPath = argv[i] + 4;
        } else {
            std::fprintf(stderr, "vorna-qemu-count: unknown argument '%s' (out=FILE)\n", argv[i]);
            return -1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
    qemu_plugin_register_vcpu_syscall_cb(id, onSyscall);
    qemu_plugin_register_atexit_cb(id, onExit, nullptr);
    return 0;
}
}
