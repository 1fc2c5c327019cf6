// Reset entry of the image: the vector table the core reads its stack and
// first instruction from, and the copy of initialised data before main.
#include <cstdint>

extern "C" {
extern uint32_t _estack, _sidata, _sdata, _edata, _sbss, _ebss, _spool, _epool;
void j6_reset_handler();
}
int j6_device_main();

namespace {

void halt() {
  for (;;) {
  }
}

void fill_zero(uint32_t* from, uint32_t* to) {
  for (uint32_t* p = from; p < to; ++p) *p = 0;
}

}  // namespace

// Initial stack pointer, reset, then the fault vectors (NMI, hard fault,
// memory management, bus and usage fault): a fault stops the core.
__attribute__((section(".isr_vector"), used)) void (*const j6_vectors[])() = {
    reinterpret_cast<void (*)()>(&_estack), j6_reset_handler, halt, halt, halt, halt, halt,
};

extern "C" void j6_reset_handler() {
  const uint32_t* src = &_sidata;
  for (uint32_t* dst = &_sdata; dst < &_edata;) *dst++ = *src++;
  fill_zero(&_sbss, &_ebss);
  fill_zero(&_spool, &_epool);
  j6_device_main();
  halt();
}
