// Installed before the page's scripts: the five bound functions of the plug-in, answering
// kvnInit with a snapshot and recording every call, in order, as [name, ...arguments].
// Arguments cross as JSON, as they do to the plug-in.
export function installFakeBridge({ snapshot, failReads }) {
  const calls = [];
  window.bridgeCalls = calls;
  const record = (name, args) => calls.push([name, ...JSON.parse(JSON.stringify(args))]);
  window.kvnInit = (...args) => {
    record("kvnInit", args);
    return failReads ? Promise.reject() : Promise.resolve(JSON.parse(JSON.stringify(snapshot)));
  };
  for (const name of ["kvnSet", "kvnGesture", "kvnPreset", "kvnNote"]) {
    window[name] = (...args) => {
      record(name, args);
      return Promise.resolve(null);
    };
  }
}
