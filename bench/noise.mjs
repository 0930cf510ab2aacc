// "Within noise", decided from a run's own scatter:
//  - a trend: the least-squares slope, against two standard errors of that slope.
//    Samples taken seconds apart are not independent (memory moves in steps that
//    persist), so the standard error is widened by the residuals' lag-one
//    autocorrelation r: the n samples count as n(1 - r)/(1 + r).
//  - a mean (what each burst leaves behind): against two standard errors of the mean.
// A rise is within noise when it is at most its two standard errors above zero: no
// upward trend the run can tell from its own scatter.

/** Least-squares line through points { x, y }, with its noise. */
export function trend(points) {
  const n = points.length;
  const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
  const mx = mean(points.map((p) => p.x));
  const my = mean(points.map((p) => p.y));
  const sxx = points.reduce((sum, p) => sum + (p.x - mx) ** 2, 0);
  const slope = points.reduce((sum, p) => sum + (p.x - mx) * (p.y - my), 0) / sxx;
  const residuals = points.map((p) => p.y - my - slope * (p.x - mx));
  const squares = residuals.reduce((sum, e) => sum + e * e, 0);
  const r = squares === 0 ? 0 : residuals.slice(1).reduce((sum, e, i) => sum + e * residuals[i], 0) / squares;
  const effective = Math.max(3, r > 0 ? (n * (1 - r)) / (1 + r) : n);
  const standardError = Math.sqrt(squares / (n - 2) / sxx) * Math.sqrt((n - 2) / (effective - 2));
  return { slope, intercept: my - slope * mx, noise: 2 * standardError, r, effective };
}

/** Mean of values with two standard errors of the mean. */
export function meanWithNoise(values) {
  const n = values.length;
  const mean = values.reduce((a, b) => a + b, 0) / n;
  const variance = n > 1 ? values.reduce((sum, v) => sum + (v - mean) ** 2, 0) / (n - 1) : 0;
  return { mean, noise: 2 * Math.sqrt(variance / n) };
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
