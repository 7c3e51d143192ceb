/* A qemu TCG plugin that counts guest instructions, in one of two ways:
 *
 *   qemu-arm -plugin ./libqemu_insn_count.so,symbol=FrameDriverMark PROGRAM ...
 *     between the first two calls of a marker function (FrameDriverMark by default), printed
 *     as "instructions N" when the program ends;
 *   qemu-arm -plugin ./libqemu_insn_count.so,return=SYMBOL PROGRAM ...
 *     from the program's first instruction (exec, the dynamic loader's work included) to the
 *     return from the first call of SYMBOL, printed as "instructions N" at that moment,
 *     where the run ends. The return is the first block that the thread which made the call
 *     runs in the calling function again afterwards.
 *
 * Debian's qemu-user is built with plugin support but ships neither plugins nor the
 * plugin header, so the few entry points used here are declared by hand; they are the
 * stable C interface of plugin API version 1 (qemu 7.2). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t idx);
const char* qemu_plugin_insn_symbol(const struct qemu_plugin_insn* insn);
void qemu_plugin_register_vcpu_insn_exec_inline(struct qemu_plugin_insn* insn, enum qemu_plugin_op op, void* ptr,
                                                uint64_t imm);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn* insn, qemu_plugin_vcpu_udata_cb_t cb,
                                            enum qemu_plugin_cb_flags flags, void* userdata);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);

#define EXPORTED __attribute__((visibility("default")))
EXPORTED int qemu_plugin_version = 1;

static const char* markSymbol = "FrameDriverMark";
static uint64_t executed; /* every guest instruction, counted inline as it runs */
static uint64_t atMark[2];
static int marks;

/* return= mode: the function of the block each thread (vcpu) ran last, the thread that
 * called the symbol first and the function it was called from */
#define THREADS 64
static const char* returnSymbol;
static const char* lastFunction[THREADS];
static int calling = -1;
static const char* caller;

static void OnReturnCall(unsigned int vcpu, void* userdata) {
  (void)userdata;
  if (calling >= 0 || vcpu >= THREADS) return;
  calling = (int)vcpu;
  caller = lastFunction[vcpu];
}

static void OnBlock(unsigned int vcpu, void* userdata) {
  const char* function = userdata;
  if (vcpu >= THREADS) return;
  if (calling == (int)vcpu && function != NULL && function == caller) {
    fprintf(stderr, "instructions %llu\n", (unsigned long long)executed);
    fflush(stderr);
    _exit(0);
  }
  lastFunction[vcpu] = function;
}

static void OnMark(unsigned int vcpu, void* userdata) {
  (void)vcpu;
  (void)userdata;
  if (marks < 2) atMark[marks] = executed;
  marks++;
}

/* One inline add per instruction rather than per block, so that a block left early
 * still counts only what ran. */
static void OnTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  size_t count = qemu_plugin_tb_n_insns(tb);
  if (returnSymbol != NULL && count > 0) {
    /* symbols are compared by their one copy in the program's table */
    const char* function = qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0));
    if (function != NULL && strcmp(function, returnSymbol) == 0) {
      qemu_plugin_register_vcpu_tb_exec_cb(tb, OnReturnCall, QEMU_PLUGIN_CB_NO_REGS, NULL);
    } else {
      qemu_plugin_register_vcpu_tb_exec_cb(tb, OnBlock, QEMU_PLUGIN_CB_NO_REGS, (void*)function);
    }
  }
  for (size_t i = 0; i < count; i++) {
    struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
    const char* symbol = qemu_plugin_insn_symbol(insn);
    if (returnSymbol == NULL && i == 0 && symbol != NULL && strcmp(symbol, markSymbol) == 0) {
      qemu_plugin_register_vcpu_insn_exec_cb(insn, OnMark, QEMU_PLUGIN_CB_NO_REGS, NULL);
    }
    qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &executed, 1);
  }
}

static void OnExit(qemu_plugin_id_t id, void* userdata) {
  (void)id;
  (void)userdata;
  if (returnSymbol != NULL) {
    fprintf(stderr, "qemu_insn_count: %s never returned\n", returnSymbol);
    return;
  }
  if (marks < 2) {
    fprintf(stderr, "qemu_insn_count: %s was called %d times, not twice\n", markSymbol, marks);
    return;
  }
  fprintf(stderr, "instructions %llu\n", (unsigned long long)(atMark[1] - atMark[0]));
}

EXPORTED int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv) {
  (void)info;
  for (int i = 0; i < argc; i++) {
    if (strncmp(argv[i], "symbol=", 7) == 0) markSymbol = argv[i] + 7;
    if (strncmp(argv[i], "return=", 7) == 0) returnSymbol = argv[i] + 7;
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslate);
  qemu_plugin_register_atexit_cb(id, OnExit, NULL);
  return 0;
}
