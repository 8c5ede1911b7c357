// Runs inside the game's module before main. The data folder (/data) lives in IndexedDB:
// it is loaded before main starts, and written back after every change (WebApp.cpp calls
// Module.velmoraPersist), so progress survives a reload and a closed tab.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('velmora-data');
  FS.syncfs(true, function (err) {
    // Without IndexedDB (some private windows) the game still runs; progress stays in
    // memory until the page closes.
    if (err) console.warn('[warning] saved data could not be read: ' + err);
    removeRunDependency('velmora-data');
  });
});

(function () {
  var busy = false;
  var again = false;
  function round() {
    busy = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn('[warning] saved data could not be written: ' + err);
      if (again) {
        again = false;
        round();
      } else {
        busy = false;
      }
    });
  }
  Module.velmoraPersist = function () {
    if (busy) again = true;
    else round();
  };
  // True while a change has not yet reached IndexedDB.
  Module.velmoraPersisting = function () {
    return busy;
  };
})();
