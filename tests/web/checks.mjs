// The page tests' checks: each one says "ok" or "FAILED" with what it
// looked at, and a run ends with the count of those that failed.
let failures = 0;

export function check(ok, what) {
  console.log(`${ok ? "ok" : "FAILED"}: ${what}`);
  if (!ok) {
    failures++;
  }
}

// Runs `main` within `limitMs`: the exit status is 0 when every check
// passed, 1 when one failed, main threw or the time ran out.
export function runChecks(main, limitMs) {
  const timer = setTimeout(() => {
    console.log("FAILED: the test's time limit");
    process.exit(1);
  }, limitMs);
  main().then(() => {
    clearTimeout(timer);
    console.log(failures ? `${failures} checks failed` : "all checks passed");
    process.exit(failures ? 1 : 0);
  }, (e) => {
    console.log("FAILED: " + (e.stack || e));
    process.exit(1);
  });
}
