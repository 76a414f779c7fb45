# Links with LLVM's lld when it is installed (scripts/install-deps.sh installs it). Each program
# links the libraries whole, and under the sanitizers they are large: lld links one in about
# half the CPU time of GNU ld, which adds up over the test programs, tools and benchmarks. One
# thread each: a build links many programs side by side, and lld's own threads would cost
# CPU time (a fifth more) for little.
option(QUELTO_USE_LLD "Link with lld when it is installed" ON)
if(QUELTO_USE_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld QUELTO_HAVE_LLD)
    if(QUELTO_HAVE_LLD)
        target_link_options(quelto_options INTERFACE -fuse-ld=lld -Wl,--threads=1)
    else()
        message(STATUS "lld not found: linking with the compiler's default linker")
    endif()
endif()
