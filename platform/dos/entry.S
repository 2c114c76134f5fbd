// The entries C++ cannot write: the .COM's first instruction, and the
// routines the BIOS, DOS and the mouse driver call with their own register
// conventions. Each saves what it touches, gives the C++ side its segment
// (CS = DS = ES = SS) and its own stack, and calls in with a near 32-bit call
// as the compiler's code expects.
//
// The timer tick and the mouse event share one interrupt-time stack and one
// busy flag: C++ interrupt-time code never nests. A tick that comes while the
// mouse routine runs goes only to the vector found before; a mouse event that
// comes while the tick runs (a driver that enables interrupts inside INT 33h)
// is kept and delivered when the tick's work is done.

    .code16

    .section .text.entry, "ax"
    .globl _start
_start:
    // A 386 first: every instruction the compiler wrote after this point
    // uses its 32-bit registers. On an 8086 or 80186 bits 12-15 of FLAGS
    // always read set; on a 286 in real mode bits 12-14 always read clear.
    // The flags are put back as found after the test.
    pushfw
    pushfw
    popw %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je .LnotA386Flags
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    popfw
    testw $0x7000, %ax
    jz .LnotA386
    // DOS gave us all the memory it could; the program needs its whole
    // 64 KB segment (PSP:0002 is the first paragraph past our block).
    movw 2, %bx
    movw %cs, %ax
    subw %ax, %bx
    cmpw $0x1000, %bx
    jb .LtooLittleMemory
    cli
    movw %ax, %ss
    movl $stackTop, %esp
    sti
    cld
    movw $bssStart, %di
    movw $bssEnd, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    xorl %ebp, %ebp
    calll dosMain
.LtooLittleMemory:
    movw $noMemoryText, %dx
    jmp .LcannotRun
.LnotA386Flags:
    popfw
.LnotA386:
    movw $no386Text, %dx
.LcannotRun:
    movb $0x09, %ah
    int $0x21
    movw $0x4C08, %ax
    int $0x21

    .text

// Saves the interrupted code's registers and stack, and moves to ours.
// Expects the busy flag set by the caller.
.macro ENTER_C
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    movw %ss, %cs:savedSs
    movl %esp, %cs:savedEsp
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $interruptStackTop, %esp
    cld
.endm

.macro LEAVE_C
    cli
    movw savedSs, %ss
    movl savedEsp, %esp
    movb $0, %cs:interruptBusy
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
.endm

.macro STORE_MOUSE_REGISTERS where
    movw %ax, %cs:\where
    movw %bx, %cs:\where+2
    movw %cx, %cs:\where+4
    movw %dx, %cs:\where+6
    movw %si, %cs:\where+8
    movw %di, %cs:\where+10
.endm

// INT 1Ch, the user timer tick, called by the BIOS's IRQ 0 handler.
    .globl timerTickStub
timerTickStub:
    cmpb $0, %cs:interruptBusy
    jne .LtickWhileBusy
    movb $1, %cs:interruptBusy
    ENTER_C
    calll *timerTickRoutine
    calll dosDeliverDeferredMouse
    LEAVE_C
    iret
.LtickWhileBusy:
    ljmp *%cs:foreignTimerVector

// The mouse driver's far call: AX event bits, BX buttons, CX x, DX y, SI and
// DI the motion. The routine runs with interrupts held, as it never nests.
    .globl mouseEventStub
mouseEventStub:
    pushfw
    cli
    cmpb $0, %cs:interruptBusy
    jne .LmouseWhileBusy
    movb $1, %cs:interruptBusy
    STORE_MOUSE_REGISTERS mouseEventRegisters
    ENTER_C
    calll dosMouseEvent
    calll dosDeliverDeferredMouse
    LEAVE_C
    popfw
    lretw
.LmouseWhileBusy:
    STORE_MOUSE_REGISTERS deferredMouseRegisters
    movb $1, %cs:mouseEventDeferred
    popfw
    lretw

// The vector found for INT 1Ch, called as an INT would call it, from C++.
    .globl callForeignTimer
callForeignTimer:
    pushfw
    lcallw *foreignTimerVector
    retl

// INT 1Bh (Ctrl+Break from the BIOS) and INT 23h (Ctrl+C seen by DOS): both
// noted for the next safe point, which leaves by the normal way out.
    .globl ctrlBreakStub
ctrlBreakStub:
    movb $1, %cs:breakStruck
    iret

    .globl ctrlCStub
ctrlCStub:
    movb $1, %cs:breakStruck
    iret

// INT 24h: a disk error fails the DOS call (AL = 3) instead of asking the
// applicant "Abort, Retry, Fail?" over the program's screen.
    .globl criticalErrorStub
criticalErrorStub:
    movb $3, %al
    iret

    .data
noMemoryText:
    .ascii "Not enough memory: the program needs 64 KB.\r\n$"
no386Text:
    .ascii "This program needs a 386 or later.\r\n$"

    .globl timerTickRoutine, foreignTimerVector
    .balign 4
timerTickRoutine:
    .long 0
foreignTimerVector:
    .word 0, 0

    .bss
    .balign 4
    .globl breakStruck, mouseEventRegisters, deferredMouseRegisters, mouseEventDeferred
savedEsp:
    .long 0
savedSs:
    .word 0
mouseEventRegisters:
    .skip 12
deferredMouseRegisters:
    .skip 12
interruptBusy:
    .byte 0
mouseEventDeferred:
    .byte 0
breakStruck:
    .byte 0
    .balign 4
interruptStack:
    .skip 2048
interruptStackTop:
    .section .note.GNU-stack, "", @progbits
