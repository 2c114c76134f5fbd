// The web machine's rest (web_backend.cpp): a JavaScript library function, so
// that it can name the runtime's helper the page needs. Asyncify suspends the
// program in it (ASYNCIFY_IMPORTS) until the page's rest ends; page.js then
// resumes it as the runtime's own timers do (callUserCallback), so that a
// return from main, or an exit, ends the runtime there: static destructors
// run and the page is told the status.
mergeInto(LibraryManager.library, {
  pageRest__deps: ["$callUserCallback"],
  pageRest: function (ms, wakeOnInput, forFrame) {
    Asyncify.handleSleep(function (wakeUp) {
      Module.page.rest(ms, wakeOnInput !== 0, forFrame !== 0, wakeUp);
    });
  },
});
