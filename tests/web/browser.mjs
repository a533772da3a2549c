// Debian's Chromium as every check and benchmark here starts it (headless;
// no GPU, and nothing of its own fetched or updated while it runs).
// SOFTBODY_CHROMIUM names another binary; extraArgs go after these.
import { chromium } from 'playwright-core';

const ARGS = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

export function launchChromium(extraArgs = []) {
  return chromium.launch({
    executablePath: process.env.SOFTBODY_CHROMIUM ?? '/usr/bin/chromium',
    args: [...ARGS, ...extraArgs],
  });
}
