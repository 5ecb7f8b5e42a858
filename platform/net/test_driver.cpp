// The test driver: answers every call from a script and logs it; frames come
// from the test itself, on its own thread.
#include "platform/net/test_driver.h"

#include <cstring>

#include "platform/pc/interrupt_gate.h"
#include "platform/pc/interrupts.h"

namespace {

// Each slot needs its own entry in kRoutines; a larger count without more entries there leaves the
// extra routines null.
constexpr int kSlotCount = 4;

// While scripted is false the other fields are ignored and Known decides the result. Only function
// 2 uses ax.
struct ScriptedResult {
  bool scripted;
  bool carry;
  uint8_t dh;
  uint16_t ax;
};

struct TestDriverState {
  ScriptedResult results[256];
  uint16_t version;
  uint8_t klass;
  uint16_t type;
  uint8_t number;
  const char* name;
  uint8_t functionality;
  uint8_t parameters[14];
  uint32_t statistics[7];
  uint32_t statistics_block[7];  // what get_statistics points at
  uint8_t address[6];
  FarRoutine receiver;
  uint16_t handle;
  int receive_mode;
};

// The image points at this slot's own bytes and the vector table points at the image, so a slot
// must not move while its vector is set.
struct ImageSlot {
  int vector;  // -1: free
  uint8_t bytes[12];
  HandlerImage image;
};

TestDriverState state;
std::vector<TestDriverCall> calls;
ImageSlot slots[kSlotCount];
bool installed = false;

// Value initialisation also drops the scripts, receiver, handle and receive mode. The slots are
// left to the callers.
void ResetState() {
  state = TestDriverState{};
  state.version = 1;
  state.klass = 1;
  state.type = 1;
  state.name = "TEST packet driver";
  state.functionality = 6;
  const uint8_t parameters[14] = {1, 11, 14, 6, 0xEA, 0x05, 0, 0, 3, 0, 1, 0, 0, 0};
  std::memcpy(state.parameters, parameters, sizeof parameters);
  const uint8_t address[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  std::memcpy(state.address, address, sizeof address);
  calls.clear();
}

bool Known(uint8_t function) {
  switch (function) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 10:
    case 20:
    case 21:
    case 24:
      return true;
    default:
      return false;
  }
}

// Logs the registers before changing any, fills the outputs even on failure, and changes the
// registration or receive mode only when ok. An unscripted function 5, for example, isn't Known,
// so it returns with carry set and dh 11.
void Answer(uint8_t vector, Regs& regs) {
  HoldOffInterruptLevel();
  calls.push_back(TestDriverCall{regs.ah, regs, vector});
  uint8_t function = regs.ah;
  const ScriptedResult& script = state.results[function];
  bool ok = script.scripted ? !script.carry : Known(function);
  switch (function) {
    case 1:
      regs.bx = state.version;
      regs.ch = state.klass;
      regs.dx = state.type;
      regs.cl = state.number;
      regs.ds_si = const_cast<char*>(state.name);
      regs.al = state.functionality;
      break;
    case 2:
      // A script for function 2 that leaves out ax hands back 0, not 1, and on success that 0
      // becomes the handle given to the receiver.
      regs.ax = script.scripted ? script.ax : 1;
      if (ok) {
        state.receiver = regs.far_code;
        state.handle = regs.ax;
      }
      break;
    case 3:
      if (ok) state.receiver = nullptr;
      break;
    case 6:
      if (ok && regs.es_di != nullptr && regs.cx >= 6) {
        std::memcpy(regs.es_di, state.address, 6);
        regs.cx = 6;
      }
      break;
    case 10:
      // The caller gets the live block, so a later SetTestDriverParameters shows through this
      // pointer. Function 24 hands out a copy that changes only at the next such call.
      regs.es_di = state.parameters;
      break;
    case 20:
      if (ok) state.receive_mode = regs.cx;
      break;
    case 21:
      regs.ax = static_cast<uint16_t>(state.receive_mode);
      break;
    case 24:
      std::memcpy(state.statistics_block, state.statistics, sizeof state.statistics);
      regs.ds_si = state.statistics_block;
      break;
    default:
      break;
  }
  regs.carry = !ok;
  if (script.scripted) {
    regs.dh = script.dh;
  } else if (!ok) {
    regs.dh = 11;  // BAD_COMMAND
  }
  AllowInterruptLevel();
}

// A routine is passed only the registers, so one instance per slot tells Answer which vector the
// call came through.
template <int I>
void AnswerThrough(Regs& regs) {
  Answer(static_cast<uint8_t>(slots[I].vector), regs);
}

constexpr FarRoutine kRoutines[kSlotCount] = {AnswerThrough<0>, AnswerThrough<1>, AnswerThrough<2>,
                                              AnswerThrough<3>};

}  // namespace

void InstallTestDriver(uint8_t vector, const char* signature) {
  if (!installed) {
    ResetState();
    for (ImageSlot& slot : slots) slot.vector = -1;
    installed = true;
  }
  // A slot already holding the vector wins over a free one: with slot 0 free and the vector in
  // slot 1, slot 1 is reused. With all four held by other vectors, nothing is installed.
  int chosen = -1;
  for (int i = 0; i < kSlotCount; ++i) {
    if (slots[i].vector == vector) chosen = i;
  }
  for (int i = 0; i < kSlotCount && chosen < 0; ++i) {
    if (slots[i].vector < 0) chosen = i;
  }
  if (chosen < 0) return;
  ImageSlot& slot = slots[chosen];
  slot.vector = vector;
  std::memset(slot.bytes, 0, sizeof slot.bytes);
  slot.bytes[0] = 0xEB;
  slot.bytes[1] = 0x10;
  slot.bytes[2] = 0x90;
  // The bytes were zeroed above, so a three-letter signature fills bytes 3 to 5 and leaves 6 to 10
  // zero.
  for (int i = 0; i < 8 && signature[i] != 0; ++i) slot.bytes[3 + i] = signature[i];
  slot.image = HandlerImage{slot.bytes, sizeof slot.bytes, kRoutines[chosen], nullptr};
  SetVector(vector, &slot.image);
}

void RemoveTestDriver() {
  if (!installed) return;
  for (ImageSlot& slot : slots) {
    // A vector that has since been pointed at another handler is left alone, but its slot is freed
    // all the same.
    if (slot.vector >= 0 && GetVector(static_cast<uint8_t>(slot.vector)) == &slot.image) {
      SetVector(static_cast<uint8_t>(slot.vector), nullptr);
    }
    slot.vector = -1;
  }
  HoldOffInterruptLevel();
  ResetState();
  AllowInterruptLevel();
  installed = false;
}

void SetTestDriverResult(uint8_t function, bool carry, uint8_t dh, uint16_t ax) {
  state.results[function] = ScriptedResult{true, carry, dh, ax};
}

// The name is kept as a pointer and handed out by function 1, so the text must outlive its use
// here.
void SetTestDriverInfo(uint16_t version, uint8_t klass, uint16_t type, uint8_t number,
                       const char* name, uint8_t functionality) {
  state.version = version;
  state.klass = klass;
  state.type = type;
  state.number = number;
  state.name = name;
  state.functionality = functionality;
}

void SetTestDriverParameters(const uint8_t block[14]) {
  std::memcpy(state.parameters, block, sizeof state.parameters);
}

void SetTestDriverStatistics(const uint32_t counters[7]) {
  HoldOffInterruptLevel();
  std::memcpy(state.statistics, counters, sizeof state.statistics);
  AllowInterruptLevel();
}

void SetTestDriverAddress(const uint8_t mac[6]) { std::memcpy(state.address, mac, 6); }

// The log is live: a later call may reallocate it, so references to its entries don't last.
const std::vector<TestDriverCall>& TestDriverCalls() { return calls; }
void ClearTestDriverCalls() { calls.clear(); }
int TestDriverReceiveMode() { return state.receive_mode; }

int TestDriverDeliver(const uint8_t* frame, uint16_t length) {
  EnterInterruptLevel();
  int taken = 0;
  // The local copy keeps the second call going to the same receiver even if the first call
  // released or replaced the registration.
  if (FarRoutine receiver = state.receiver) {
    Regs first = ZeroRegs();
    first.ax = 0;
    first.bx = state.handle;
    first.cx = length;
    receiver(first);
    if (first.es_di != nullptr) {
      if (length > 0) std::memcpy(first.es_di, frame, length);
      Regs second = ZeroRegs();
      second.ax = 1;
      second.bx = state.handle;
      second.cx = length;
      second.ds_si = first.es_di;
      receiver(second);
      taken = 1;
    }
  }
  LeaveInterruptLevel();
  return taken;
}
