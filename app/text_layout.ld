/* Code a run in a window never calls, in one block ahead of the rest of the
   program's text, so that such a run never pages it in: the terminal's and
   the console's hosts, curses, and the demangler (for a crash message). */
SECTIONS
{
  .text.terminal :
  {
    *liblvrd_host_tty.a:*(.text .text.*)
    *libncursesw.a:*(.text .text.*)
    *libtinfo.a:*(.text .text.*)
    *liblvrd_host_console.a:*(.text .text.*)
    *libstdc++.a:cp-demangle.o(.text .text.*)
  }
}
INSERT BEFORE .text;
