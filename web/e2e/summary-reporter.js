// Ends the run with one plain line of counts, which the test command's
// readers understand whatever the runner, after one line per skipped
// scenario with its reason (a scenario that cannot hold under the target
// CPU's emulator says why).
class SummaryReporter {
  constructor() {
    this.counts = { passed: 0, failed: 0, skipped: 0 };
    this.skips = [];
  }

  onTestEnd(test, result) {
    if (result.retry < test.retries && result.status !== 'passed' && result.status !== 'skipped') return;
    if (result.status === 'passed') this.counts.passed += 1;
    else if (result.status === 'skipped') {
      this.counts.skipped += 1;
      const reason = test.annotations.find((note) => note.type === 'skip');
      this.skips.push(`${test.title}: ${reason && reason.description ? reason.description : 'no reason given'}`);
    } else this.counts.failed += 1;
  }

  onEnd() {
    const { passed, failed, skipped } = this.counts;
    const target = process.env.TUNORA_WEB_TARGET || 'native';
    for (const skip of this.skips) console.log(`web-e2e: skipped on ${target}: ${skip}`);
    console.log(`web-e2e: ${passed} passed, ${failed} failed, ${skipped} skipped`);
  }

  printsToStdio() {
    return true;
  }
}

module.exports = SummaryReporter;
