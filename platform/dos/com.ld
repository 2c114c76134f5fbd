/* A DOS .COM: one segment, loaded at offset 100h behind the PSP. The file
   holds code and data; the zeroed data, the heap and the stack follow it in
   the segment. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

stackBytes = 8192;
stackTop = 0xFFFC;

SECTIONS
{
    . = 0x100;
    .text : {
        *(.text.entry)
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .init_array : {
        initArrayStart = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        initArrayEnd = .;
    }
    .data : {
        *(.data .data.*)
    }
    fileEnd = .;
    .bss (NOLOAD) : {
        bssStart = .;
        *(.bss .bss.*)
        *(COMMON)
        bssEnd = .;
    }
    heapStart = .;
    heapEnd = stackTop - stackBytes;
    ASSERT(heapEnd > heapStart + 4096, "the program leaves too little of its 64 KB for the heap")

    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*) *(.debug*)
    }
}
