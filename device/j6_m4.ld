/* Memory of the small core the firmware is sized for: 1 MiB of flash,
   128 KiB of RAM, and the LCD frame buffer in a separate external RAM
   (the panel's frame is 115200 bytes, more than the core's own RAM should
   give to it).  The 64 KiB and 128 KiB budgets the report sets the
   firmware against are budgets for the RAM region. */
MEMORY
{
  FLASH   (rx)  : ORIGIN = 0x08000000, LENGTH = 1024K
  RAM     (rwx) : ORIGIN = 0x20000000, LENGTH = 128K
  DISPLAY (rw)  : ORIGIN = 0x60000000, LENGTH = 128K
}

/* The stack sits at the bottom of RAM and grows down towards its start, so
   an overflow faults on the memory below RAM instead of overwriting the
   statics.  Its size, J6_STACK_BYTES, is derived for each image from the
   measured worst stack of every entry point plus a margin
   (tools/device-report --stack-reserve, device/image.cmake). */
INCLUDE j6_stack_reserve.ld

ENTRY(j6_reset_handler)

SECTIONS
{
  .isr_vector : { KEEP(*(.isr_vector)) } > FLASH
  .text :
  {
    *(.text .text.*)
    *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
  } > FLASH
  .rodata : { . = ALIGN(4); *(.rodata .rodata.*) . = ALIGN(4); } > FLASH
  /* Unwind tables only exist for code that can unwind; a firmware object
     built without exceptions marks its functions "cannot unwind". */
  .ARM.exidx : { *(.ARM.exidx .ARM.exidx.* .gnu.linkonce.armexidx.*) } > FLASH
  /* Firmware has no objects that need code to run before main. */
  .init_array : { *(.init_array .init_array.* .preinit_array .ctors) } > FLASH

  .stack (NOLOAD) :
  {
    . = ALIGN(8);
    _sstack = .;
    . = . + J6_STACK_BYTES;
    _estack = .;
  } > RAM
  .data :
  {
    . = ALIGN(4);
    _sdata = .;
    *(.data .data.*)
    . = ALIGN(4);
    _edata = .;
  } > RAM AT > FLASH
  _sidata = LOADADDR(.data);

  .bss (NOLOAD) :
  {
    . = ALIGN(4);
    _sbss = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    _ebss = .;
  } > RAM
  /* The update core's working buffers: zero-initialised, so they take no
     flash and the reset handler clears them with .bss. */
  .pool (NOLOAD) :
  {
    . = ALIGN(32);
    _spool = .;
    *(.pool .pool.*)
    . = ALIGN(4);
    _epool = .;
  } > RAM
  .display (NOLOAD) : { *(.display .display.*) } > DISPLAY

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.ARM.attributes) }
}

ASSERT(SIZEOF(.init_array) == 0, "a firmware object needs a constructor run before main")
