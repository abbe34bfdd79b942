# LibRaw's parallel loops and the OpenMP runtime they run on.
#
# Debian's LibRaw is built with GCC and needs GCC's OpenMP runtime (libgomp),
# which the shared library loads itself. Its pkg-config file also asks every
# program linking it for -fopenmp. Given to clang at link time, that flag
# links LLVM's runtime (libomp) into the program as well, and libomp's
# GCC-compatible entry points, found first, then run LibRaw's loops.
#
# libomp keeps a team of workers for each thread that starts a parallel loop,
# and its waiting workers spin for 200 ms, then yield, once the process holds
# more of them than the machine has processors. A raw decoded on a worker
# thread (the edit module's background load, the browser's preview jobs)
# after one decoded on another thread makes that second team: on a busy
# machine its workers yielded about a million times per 24 MP decode and
# spent two to three times the decode's own processor time, and the load on
# the worker took 1.2 to 5 times as long as the same load on the first
# thread. On libgomp,
# which throttles its spinning when the machine is oversubscribed, the two
# threads load in the same time.
#
# scalora_libraw_own_openmp(<imported target>) drops the flag from a
# pkg-config target that holds LibRaw, so LibRaw runs on the runtime it was
# built for. None of our own code uses OpenMP.
function(scalora_libraw_own_openmp target)
  foreach(property INTERFACE_LINK_OPTIONS INTERFACE_LINK_LIBRARIES INTERFACE_COMPILE_OPTIONS)
    get_target_property(values ${target} ${property})
    if(values)
      list(FILTER values EXCLUDE REGEX "^-f(no-)?openmp(=.*)?$")
      set_property(TARGET ${target} PROPERTY ${property} "${values}")
    endif()
  endforeach()
endfunction()
