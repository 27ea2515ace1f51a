using VeltoEngine;

// Gives the camera of its game object cull distances for layers 28 to 31;
// every other layer keeps 0 (the camera's far plane).
public class LayerCullDistances : MonoBehaviour
{
    public float[] distances = new float[32];
    public float layer31Distance = 1000.0f;
    public float layer30Distance = 500.0f;
    public float layer29Distance = 300.0f;
    public float layer28Distance = 100.0f;

    void Start()
    {
        distances[28] = layer28Distance;
        distances[29] = layer29Distance;
        distances[30] = layer30Distance;
        distances[31] = layer31Distance;
        camera.layerCullDistances = distances;
    }
}
