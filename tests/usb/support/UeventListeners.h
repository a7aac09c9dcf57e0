#pragma once
// The emulated bus's uevents reach each listener (a udev monitor of a program on the bus) as
// the kernel's reach a netlink socket, whoever still listens: umockdev's sender connects to
// each listener's socket and then sends, and ends the whole test process when a send fails.
// Two such failures are none on a real bus:
// - the listener has gone between the two steps (a program that ended while a terminal
//   re-enumerated for another; ECONNREFUSED): it counts as served, as later umockdev
//   versions do too;
// - the listener's queue is full (it did not read in time; its datagram queue is
//   net.unix.max_dgram_qlen, 10 here, where a netlink socket holds hundreds of events):
//   the event waits in a backlog of that listener's, handed on in order as it reads, and
//   the bus goes on at once. A listener that reads nothing for 5 s loses what waits.
// This process's sendmsg() is wrapped for the testbed's listener sockets: defined in the
// program itself, it comes before the umockdev preload and libc for the testbed's calls.
#include <cstddef>

// How many uevents listeners lost so far because they read nothing for that long.
size_t UeventsLostByListeners();
