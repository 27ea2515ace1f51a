using System.Collections.Generic;

namespace VeltoEngine
{
    // The layout tree of one behaviour or window: its top-level group, the
    // stack of open groups and the group of its windows.
    public sealed class AutoLayoutCache
    {
        public AutoLayoutGroup topLevel = new AutoLayoutGroup();
        public Stack<AutoLayoutGroup> groupStack = new Stack<AutoLayoutGroup>();
        public AutoLayoutGroup windows = new AutoLayoutGroup();

        public AutoLayoutCache()
        {
            groupStack.Push(topLevel);
        }
    }
}
