/** One listening TCP socket, exactly as `list_ports` answers it. */
export interface PortEntry {
  port: number;
  pid: number;
  process: string;
  address: string;
}

/** The search text as the filter uses it: trimmed and lower-cased. */
export function searchQuery(searchText: string): string {
  return searchText.trim().toLowerCase();
}

/**
 * The entries in which the query occurs as a plain substring of the process
 * name, pid, port or address, in the order received. An empty query keeps all.
 */
export function filterPorts(ports: readonly PortEntry[], query: string): readonly PortEntry[] {
  if (query === "") return ports;
  return ports.filter(
    (entry) =>
      entry.process.toLowerCase().includes(query) ||
      String(entry.pid).includes(query) ||
      String(entry.port).includes(query) ||
      entry.address.toLowerCase().includes(query),
  );
}

/** Tells one card from its siblings: the same entry keeps it across reloads. */
export function portKey(entry: PortEntry): string {
  return `${entry.pid}-${entry.port}-${entry.address}`;
}

export function resultCount(count: number): string {
  return `${count} ${count === 1 ? "result" : "results"}`;
}
