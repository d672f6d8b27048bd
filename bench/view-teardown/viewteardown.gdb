# Holds the main thread where a web view's item is being destroyed and is still registered for the
# engine's frame notices, and lets every other thread run on. Where the item's own functions are
# already gone at that point (Qt 6.4), the output shows "pure virtual method called" within a few
# seconds on about every second run: the engine must finish a frame while the thread is held. An
# engine whose item leaves the notices in its own destructor should never abort here (not tried).
#   QTWEBENGINE_DISABLE_SANDBOX=1 bash scripts/offline xvfb-run -a gdb -q -batch -x bench/view-teardown/viewteardown.gdb build/bench/view-teardown
set pagination off
set confirm off
set non-stop on
set breakpoint pending on
handle SIGPIPE nostop noprint pass
break QtWebEngineCore::Compositor::Observer::unbind
run 3 1
echo \n=== main thread held; the other threads run on for six seconds\n
shell sleep 6
thread apply all -s bt 4
kill
quit
